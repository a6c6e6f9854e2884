# The document editors: the receipt arithmetic and send plan (plain C++) and
# the editor windows built on it.
if(NOT TARGET kestra_documents_core)
  return()
endif()
kestra_library(receipt_core SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/receipt_model.cpp
  DEPS kestra::controller_core kestra::documents_core
)
kestra_library(documents QT SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/receipt_form.cpp
  DEPS kestra::receipt_core kestra::controller_ui kestra::frames Qt6::Widgets
)
