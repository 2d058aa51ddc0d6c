# Intel's graphics control library under Wine: stand-ins for ControlLib.dll (one whole, one without
# ctlGetSet3DFeature), which tests/windows/intel_no_wine.sh puts in the prefix's System32 in turn, and
# quelmo.exe's Intel panel and options through them.
if(QUELMO_PROGRAMA)
  foreach(variante IN ITEMS inteira sem_get_set)
    set(alvo controllib_${variante})
    add_library(${alvo} SHARED ${CMAKE_SOURCE_DIR}/tests/windows/controllib_substituto.cpp)
    set_target_properties(${alvo} PROPERTIES PREFIX "" OUTPUT_NAME ControlLib_${variante})
    if(variante STREQUAL sem_get_set)
      target_compile_definitions(${alvo} PRIVATE QUELMO_SEM_GET_SET)
    endif()
  endforeach()
  add_test(NAME intel_no_wine COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/intel_no_wine.sh
           ${CMAKE_SOURCE_DIR}/cmake/wine.sh ${QUELMO_PREFIXO_DO_WINE} $<TARGET_FILE:quelmo>
           $<TARGET_FILE:controllib_inteira> $<TARGET_FILE:controllib_sem_get_set>
           ${CMAKE_SOURCE_DIR}/fixtures/drivers/casos_intel.txt)
  # The prefix's System32 and data folder are the other tests' too.
  set_tests_properties(intel_no_wine PROPERTIES TIMEOUT 600 RUN_SERIAL ON)
endif()
