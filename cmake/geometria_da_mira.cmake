# The crosshair's drawing table (src/overlay/geometria_da_mira.json), which the pages import when they
# are built, goes into `alvo` as text; configuring again follows its edits.
function(quelmo_geometria_da_mira alvo)
  set(tabela ${CMAKE_SOURCE_DIR}/src/overlay/geometria_da_mira.json)
  set(gerado ${CMAKE_BINARY_DIR}/gerado/geometria_da_mira.cpp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tabela})
  file(READ ${tabela} QUELMO_GEOMETRIA_DA_MIRA)
  configure_file(${CMAKE_SOURCE_DIR}/src/overlay/geometria_da_mira.cpp.in ${gerado} @ONLY)
  target_sources(${alvo} PRIVATE ${gerado})
endfunction()
