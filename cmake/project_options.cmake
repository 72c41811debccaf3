# Compile options for the project's own code: strict warnings (errors with PAWPRINT_WERROR),
# optional sanitizers.
add_library(pw_options INTERFACE)
target_compile_options(pw_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(PAWPRINT_WERROR)
  target_compile_options(pw_options INTERFACE -Werror)
endif()
target_compile_definitions(pw_options INTERFACE
  PAWPRINT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  PAWPRINT_VERSION="${PROJECT_VERSION}"
  GLM_FORCE_SILENT_WARNINGS GLM_ENABLE_EXPERIMENTAL)
if(PAWPRINT_SANITIZE)
  target_compile_options(pw_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                              -fno-sanitize-recover=undefined)
  target_link_options(pw_options INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(pw_options INTERFACE PAWPRINT_SANITIZE=1)
endif()
# Fuzzing: every unit carries libFuzzer's coverage instrumentation; the harnesses add the driver.
if(PAWPRINT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PAWPRINT_FUZZ needs clang (CXX=clang++); scripts/fuzz sets it up")
  endif()
  target_compile_options(pw_options INTERFACE -fsanitize=fuzzer-no-link)
  target_link_options(pw_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Component classes register themselves at static-initialisation time, so the engine and the game
# are object libraries: every program links all of their objects, compiled once.
function(pw_link_game target)
  target_link_libraries(${target} PRIVATE pawprint_game pawprint_engine)
endfunction()

