# NVIDIA's libraries under Wine: stand-ins of nvml.dll and nvapi64.dll (same exports and ABI, their
# driver state and call log in the prefix's C:\quelmo_nvidia), and quelmo.exe driven over them.
if(QUELMO_PROGRAMA)
  # One folder per variant: each holds the file under the name the program looks for.
  function(quelmo_substituto_nvidia alvo fonte nome pasta)
    add_library(${alvo} SHARED ${CMAKE_SOURCE_DIR}/tests/windows/${fonte})
    set_target_properties(${alvo} PROPERTIES PREFIX "" OUTPUT_NAME ${nome}
                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/substitutos/${pasta}
                          ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/substitutos/${pasta})
    target_include_directories(${alvo} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_include_directories(${alvo} SYSTEM PRIVATE ${QUELMO_CABECALHOS_DO_HOST})
    target_compile_options(${alvo} PRIVATE -O0)
    target_compile_definitions(${alvo} PRIVATE ${ARGN})
  endfunction()
  quelmo_substituto_nvidia(substituto_nvapi substituto_nvapi.cpp nvapi64 nvidia)
  quelmo_substituto_nvidia(substituto_nvml substituto_nvml.cpp nvml nvidia)
  # A DLL of that name without nvapi_QueryInterface, and an NVML with only the event reasons.
  quelmo_substituto_nvidia(substituto_nvapi_sem_consulta substituto_nvapi.cpp nvapi64 nvidia-sem-consulta SEM_CONSULTA)
  quelmo_substituto_nvidia(substituto_nvml_eventos substituto_nvml.cpp nvml nvidia-eventos SEM_MOTIVOS_ANTIGOS)

  add_test(NAME nvidia_no_wine COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/nvidia_no_wine.sh
           ${CMAKE_SOURCE_DIR}/cmake/wine.sh ${QUELMO_PREFIXO_DO_WINE} $<TARGET_FILE:quelmo>
           ${CMAKE_BINARY_DIR}/substitutos)
  set_tests_properties(nvidia_no_wine PROPERTIES TIMEOUT 600 RUN_SERIAL ON)
endif()
