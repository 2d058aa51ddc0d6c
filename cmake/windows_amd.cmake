# The AMD driver library under Wine: a stand-in amdadlx64.dll (tests/windows/adlx_substituto.cpp) with
# the runtime's exports and interfaces, and two of its variants that lack one entry point each; the
# test puts one of them in the prefix's System32, where the program loads it from, and drives
# quelmo.exe's own AMD and colour commands through it.
foreach(variante IN ITEMS amdadlx64 adlx_sem_ADLXInitialize adlx_sem_ADLXQueryFullVersion)
  add_library(${variante} SHARED ${CMAKE_SOURCE_DIR}/tests/windows/adlx_substituto.cpp)
  set_target_properties(${variante} PROPERTIES PREFIX "")
  target_include_directories(${variante} SYSTEM PRIVATE ${QUELMO_CABECALHOS_DO_HOST})
endforeach()
target_compile_definitions(adlx_sem_ADLXInitialize PRIVATE QUELMO_SEM_ADLX_INITIALIZE)
target_compile_definitions(adlx_sem_ADLXQueryFullVersion PRIVATE QUELMO_SEM_ADLX_QUERY_FULL_VERSION)

if(QUELMO_PROGRAMA)
  add_test(NAME amd_no_wine COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/amd_no_wine.sh
           ${CMAKE_SOURCE_DIR}/cmake/wine.sh ${QUELMO_PREFIXO_DO_WINE} $<TARGET_FILE:quelmo>
           $<TARGET_FILE_DIR:amdadlx64> ${CMAKE_SOURCE_DIR}/tests/comum/casos_do_driver_amd.json)
  # It changes the shared prefix's System32 for its length.
  set_tests_properties(amd_no_wine PROPERTIES TIMEOUT 600 RUN_SERIAL ON)
endif()
