# Tests of the document file formats (real files in a scratch folder).
kestra_test(documents_core_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ini_document_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receipt_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pharmacy_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/generator_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/invoice_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xml_document_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/animation_project_file_test.cpp
  LIBS kestra::documents_core
)
