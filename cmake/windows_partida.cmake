# A match measured under Wine: quelmo.exe beside the tests' PresentMon.exe (cmake/windows_presentmon.cmake,
# only in a test build, which accepts it by its digest) and a pdh.dll of the tests' own with the GPU
# engine counters Wine lacks, with the newer NVML's stand-in of cmake/windows_nvidia.cmake and a stand-in game.
if(QUELMO_PROGRAMA AND QUELMO_SUBSTITUTO_DO_PRESENTMON)
  add_library(substituto_pdh SHARED ${CMAKE_SOURCE_DIR}/tests/windows/substituto_pdh.cpp)
  set_target_properties(substituto_pdh PROPERTIES PREFIX "" OUTPUT_NAME pdh
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/substitutos/pdh
                        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/substitutos/pdh)
  target_compile_options(substituto_pdh PRIVATE -O0)
  add_test(NAME partida_no_wine COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/partida_no_wine.sh
           ${CMAKE_SOURCE_DIR}/cmake/wine.sh ${QUELMO_PREFIXO_DO_WINE} $<TARGET_FILE:quelmo>
           ${QUELMO_SUBSTITUTO_DO_PRESENTMON} $<TARGET_FILE:substituto_pdh> $<TARGET_FILE:jogo_substituto>
           $<TARGET_FILE:substituto_nvml_eventos> ${CMAKE_SOURCE_DIR}/fixtures/medicao/test_case_5_v2.csv)
  # Some four minutes of the program's own time: its first tick, 180 s of the game in front, the window.
  set_tests_properties(partida_no_wine PROPERTIES TIMEOUT 900 RUN_SERIAL ON)
endif()
