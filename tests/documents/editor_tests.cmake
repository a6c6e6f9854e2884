# Tests of the document editors: the receipt arithmetic as tables, the
# receipt window driven through its widgets against the printer emulator.
if(TARGET kestra_receipt_core)
  kestra_test(receipt_model_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/receipt_model_test.cpp
              LIBS kestra::receipt_core)
  kestra_test(pharm_receipt_plan_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pharm_receipt_plan_test.cpp
              LIBS kestra::receipt_core)
endif()
if(TARGET kestra_documents AND TARGET kestra_emulator)
  kestra_test(receipt_form_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/receipt_form_test.cpp
              LIBS kestra::documents kestra::emulator Qt6::Test GUI TIMEOUT 120)
endif()
if(TARGET kestra_generator_core)
  kestra_test(receipt_generator_core_test
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/receipt_generator_core_test.cpp
              LIBS kestra::generator_core)
  kestra_test(generator_cli_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/generator_cli_test.cpp
              LIBS kestra::documents_core Qt6::Core TIMEOUT 120)
  add_dependencies(generator_cli_test kestra-cli)
endif()
if(TARGET kestra_documents AND TARGET kestra_emulator)
  kestra_test(pharm_receipt_form_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pharm_receipt_form_test.cpp
              LIBS kestra::documents kestra::emulator Qt6::Test GUI TIMEOUT 120)
endif()
kestra_test(invoice_header_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/invoice_header_test.cpp
            LIBS kestra::controller_core)
if(TARGET kestra_documents AND TARGET kestra_emulator)
  kestra_test(invoice_form_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/invoice_form_test.cpp
              LIBS kestra::documents kestra::emulator Qt6::Test GUI TIMEOUT 120)
endif()
if(TARGET kestra_documents AND TARGET kestra_emulator)
  kestra_test(receipt_generator_form_test
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/receipt_generator_form_test.cpp
              LIBS kestra::documents kestra::emulator Qt6::Test GUI TIMEOUT 120)
endif()
if(TARGET kestra_documents AND TARGET kestra_emulator)
  kestra_test(document_editor_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/document_editor_test.cpp
              LIBS kestra::documents kestra::emulator Qt6::Test GUI TIMEOUT 120)
endif()
