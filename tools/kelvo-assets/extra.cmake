# kelvo-assets draws with cairo, renders glyphs with FreeType and encodes
# Ogg Vorbis; the game and its tests never link these.
find_package(Threads REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(FREETYPE2 REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
target_link_libraries(kelvo-assets PRIVATE PkgConfig::CAIRO PkgConfig::FREETYPE2 PkgConfig::VORBISENC
  ${TINYXML_LIBRARY} ZLIB::ZLIB Threads::Threads)
target_include_directories(kelvo-assets SYSTEM PRIVATE ${STB_INCLUDE_DIR} ${TINYXML_INCLUDE_DIR})

# The run directory's assets: the tree, the packed archive, the window icon and
# a contact sheet of every texture for review. Generated afresh whenever the
# tool or an authored data file changes.
file(GLOB_RECURSE KELVO_ASSET_DATA CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
set(KELVO_ASSET_TREE ${CMAKE_BINARY_DIR}/assets-tree)
set(KELVO_ASSET_ARCHIVE ${KELVO_GAME_DIR}/resources/vedevizaro.dat)
set(KELVO_ASSET_ICON ${KELVO_GAME_DIR}/resources/vedevizaro.ico)
set(KELVO_CONTACT_SHEET ${CMAKE_BINARY_DIR}/contact-sheet.png)
add_custom_command(
  OUTPUT ${KELVO_ASSET_TREE}/assets.stamp ${KELVO_ASSET_ARCHIVE} ${KELVO_ASSET_ICON} ${KELVO_CONTACT_SHEET}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVO_GAME_DIR}/resources
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:kelvo-assets> ${KELVO_ASSET_TREE}
          --icon ${KELVO_ASSET_ICON} --contact-sheet ${KELVO_CONTACT_SHEET}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:kelvo-pack> ${KELVO_ASSET_TREE} ${KELVO_ASSET_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -E touch ${KELVO_ASSET_TREE}/assets.stamp
  DEPENDS kelvo-assets kelvo-pack ${KELVO_ASSET_DATA}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Generating the game's assets and packing the archive"
  VERBATIM)
add_custom_target(assets ALL DEPENDS ${KELVO_ASSET_TREE}/assets.stamp)

# The JPEG encoder shifts negative values left; see textures_stb.cpp.
if(KELVO_SANITIZE OR KELVO_FUZZ)
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/kelvo-assets/textures_stb.cpp
    PROPERTIES COMPILE_OPTIONS -fno-sanitize=shift-base)
endif()
