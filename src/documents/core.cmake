# The document file formats: private-profile documents, the receipt, pharmacy,
# invoice and generator files, the XML project files. Plain C++, no Qt.
find_package(pugixml REQUIRED)
kestra_library(documents_core SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ini_document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ini_document_grid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/receipt_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pharmacy_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/invoice_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/generator_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/animation_project.cpp
  DEPS kestra::protocol
  PRIVATE_DEPS pugixml::pugixml
)
