# Every library comes from the system (Debian packages); nothing is vendored.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(Bullet REQUIRED CONFIG)
add_library(pw_bullet INTERFACE)
target_include_directories(pw_bullet SYSTEM INTERFACE ${BULLET_ROOT_DIR}/${BULLET_INCLUDE_DIR})
target_link_libraries(pw_bullet INTERFACE BulletDynamics BulletCollision LinearMath)
target_link_directories(pw_bullet INTERFACE ${BULLET_ROOT_DIR}/${BULLET_LIBRARY_DIRS})

# Recast/Detour ship no CMake or pkg-config files on Debian.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIB Recast REQUIRED)
find_library(DETOUR_LIB Detour REQUIRED)
find_library(DETOUR_CROWD_LIB DetourCrowd REQUIRED)
add_library(pw_recast INTERFACE)
target_include_directories(pw_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(pw_recast INTERFACE ${DETOUR_CROWD_LIB} ${DETOUR_LIB} ${RECAST_LIB})

find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
# Ogg Vorbis sound files, decoded the same with or without a sound device.
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile vorbis)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
find_package(glm REQUIRED CONFIG)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
# Crash reports name the frames of the stack through elfutils.
pkg_check_modules(DW REQUIRED IMPORTED_TARGET libdw)
find_package(nlohmann_json 3.10 REQUIRED CONFIG)
find_package(spdlog REQUIRED CONFIG)
find_package(CLI11 REQUIRED CONFIG)
find_package(TinyGLTF REQUIRED CONFIG)

if(PAWPRINT_TESTS)
  find_package(GTest REQUIRED CONFIG)
  include(GoogleTest)
endif()
if(PAWPRINT_BENCH)
  find_package(benchmark REQUIRED CONFIG)
endif()
