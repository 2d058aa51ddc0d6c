# What the program reaches beyond the machine: the back end's origin, the host that serves the published
# configuration, the release API's and release pages' hosts, the invite links' prefix, the speed-test and
# provider look-up hosts, the digest of the PresentMon.exe shipped beside the program, and whether this
# is a released build. Test builds keep ".test" names, which only the simulated PC's stand-ins answer; a
# released build must name the real ones.
set(QUELMO_ORIGEM_DO_SERVIDOR "https://servidor.quelmo.test" CACHE STRING "back end origin (https, no trailing slash)")
set(QUELMO_HOST_DOS_ARQUIVOS "arquivos.quelmo.test" CACHE STRING "host of the published configuration file")
set(QUELMO_HOST_DA_API_DE_VERSOES "api.versoes.test" CACHE STRING "host of the release API")
set(QUELMO_HOST_DAS_PAGINAS_DE_VERSOES "versoes.test" CACHE STRING "host of the release pages")
set(QUELMO_PREFIXO_DO_CONVITE "https://convite.test/" CACHE STRING "what a valid invite link starts with")
set(QUELMO_HOST_DO_TESTE_DE_VELOCIDADE "velocidade.test" CACHE STRING "host of the speed-test service")
set(QUELMO_HOST_DO_IPINFO "ipinfo.test" CACHE STRING "host of the IP-to-provider lookup service")
set(QUELMO_SHA256_DO_PRESENTMON "" CACHE STRING "SHA-256 (hex) of the PresentMon.exe shipped beside the program")
option(QUELMO_OFICIAL "a released build" OFF)
set(QUELMO_ENDERECOS QUELMO_ORIGEM_DO_SERVIDOR QUELMO_HOST_DOS_ARQUIVOS QUELMO_HOST_DA_API_DE_VERSOES
    QUELMO_HOST_DAS_PAGINAS_DE_VERSOES QUELMO_PREFIXO_DO_CONVITE QUELMO_HOST_DO_TESTE_DE_VELOCIDADE QUELMO_HOST_DO_IPINFO)
include(${CMAKE_CURRENT_LIST_DIR}/valores_oficiais.cmake)
if(QUELMO_OFICIAL)
  quelmo_valores_recusados(recusados ${QUELMO_ENDERECOS} QUELMO_SHA256_DO_PRESENTMON)
  if(recusados)
    list(JOIN recusados "\n  " lista)
    message(FATAL_ERROR "uma construção oficial precisa dos valores reais de\n  ${lista}")
  endif()
  set(QUELMO_OFICIAL_CPP true)
else()
  set(QUELMO_OFICIAL_CPP false)
endif()

# The areas that use them: community (back end, files, releases, invites) and network (speed test,
# provider look-up); measurement checks PresentMon.exe against its digest.
function(quelmo_enderecos_nas_areas)
  target_compile_definitions(q_comunidade PRIVATE
    QUELMO_ORIGEM_DO_SERVIDOR="${QUELMO_ORIGEM_DO_SERVIDOR}" QUELMO_HOST_DOS_ARQUIVOS="${QUELMO_HOST_DOS_ARQUIVOS}"
    QUELMO_HOST_DA_API_DE_VERSOES="${QUELMO_HOST_DA_API_DE_VERSOES}"
    QUELMO_HOST_DAS_PAGINAS_DE_VERSOES="${QUELMO_HOST_DAS_PAGINAS_DE_VERSOES}"
    QUELMO_PREFIXO_DO_CONVITE="${QUELMO_PREFIXO_DO_CONVITE}" QUELMO_OFICIAL=${QUELMO_OFICIAL_CPP})
  target_compile_definitions(q_rede PRIVATE QUELMO_HOST_DO_TESTE_DE_VELOCIDADE="${QUELMO_HOST_DO_TESTE_DE_VELOCIDADE}"
    QUELMO_HOST_DO_IPINFO="${QUELMO_HOST_DO_IPINFO}")
  if(QUELMO_SHA256_DO_PRESENTMON)
    target_compile_definitions(q_medicao PRIVATE QUELMO_SHA256_DO_PRESENTMON="${QUELMO_SHA256_DO_PRESENTMON}")
  endif()
endfunction()
