# The document editors: the receipt arithmetic and send plan (plain C++) and
# the editor windows built on it.
if(NOT TARGET kestra_documents_core)
  return()
endif()
kestra_library(receipt_core SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/receipt_model.cpp
  DEPS kestra::controller_core kestra::documents_core
)
