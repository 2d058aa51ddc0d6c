# What a released build's settings must hold, one rule for CMake's configure (cmake/enderecos.cmake)
# and for scripts/pacote_windows.sh, which asks it before it builds anything:
#   cmake -DQUELMO_NOMES="<names>" -D<name>=<value>... -P cmake/valores_oficiais.cmake
# writes each refused setting on a line of its own to stderr and exits with 0.
# A host or origin: a value, and no ".test" name in any letter case (DNS names have none). The digest:
# 64 hexadecimal digits, not all zeros (a placeholder no file has).
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

function(quelmo_valores_recusados saida)
  set(recusados)
  foreach(nome IN LISTS ARGN)
    string(TOLOWER "${${nome}}" valor)
    if(nome STREQUAL "QUELMO_SHA256_DO_PRESENTMON")
      string(LENGTH "${valor}" digitos)
      if(NOT digitos EQUAL 64 OR NOT valor MATCHES "^[0-9a-f]+$" OR valor MATCHES "^0+$")
        list(APPEND recusados "${nome} (o SHA-256 em hexadecimal do PresentMon.exe que os jogadores baixam)")
      endif()
    elseif(valor STREQUAL "" OR valor MATCHES "\\.test\\.?([/:]|$)")
      list(APPEND recusados "${nome}")
    endif()
  endforeach()
  set(${saida} "${recusados}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  quelmo_valores_recusados(recusados ${QUELMO_NOMES})
  foreach(r IN LISTS recusados)
    message(NOTICE "${r}")
  endforeach()
endif()
