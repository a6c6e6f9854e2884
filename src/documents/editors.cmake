# The document editors: the receipt arithmetic and send plan (plain C++) and
# the editor windows built on it.
if(NOT TARGET kestra_documents_core)
  return()
endif()
kestra_library(receipt_core SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/receipt_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pharm_receipt_form_plan.cpp
  DEPS kestra::controller_core kestra::documents_core
  PRIVATE_DEPS fmt::fmt
)
# The receipt generator's choices and run over the controller, without widgets.
kestra_library(generator_core QT SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/receipt_generator_core.cpp
  DEPS kestra::receipt_core kestra::controller
  PRIVATE_DEPS fmt::fmt
)
kestra_library(documents QT SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/document_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/receipt_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pharm_receipt_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/invoice_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/receipt_generator_form.cpp
  DEPS kestra::receipt_core kestra::generator_core kestra::controller_ui kestra::frames Qt6::Widgets
)
