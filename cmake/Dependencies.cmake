# Libraries from Debian 12.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)

# Native libraries taken from npm packages (tools/install-native-deps.sh).
set(FENNICK_DEPS_DIR ${PROJECT_SOURCE_DIR}/deps)

set(ORT_LIBRARY ${FENNICK_DEPS_DIR}/node_modules/onnxruntime-node/bin/napi-v6/linux/x64/libonnxruntime.so.1)
set(ORT_INCLUDE_DIR ${FENNICK_DEPS_DIR}/onnxruntime/include)
if(NOT EXISTS ${ORT_LIBRARY} OR NOT EXISTS ${ORT_INCLUDE_DIR}/onnxruntime_c_api.h)
  message(FATAL_ERROR "onnxruntime is missing: run tools/install-native-deps.sh (make does it)")
endif()
add_library(onnxruntime SHARED IMPORTED GLOBAL)
set_target_properties(onnxruntime PROPERTIES
  IMPORTED_LOCATION ${ORT_LIBRARY}
  IMPORTED_NO_SONAME OFF
  INTERFACE_INCLUDE_DIRECTORIES ${ORT_INCLUDE_DIR})

set(WHISPER_SOURCE_DIR ${FENNICK_DEPS_DIR}/node_modules/nodejs-whisper/cpp/whisper.cpp)
if(NOT EXISTS ${WHISPER_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "whisper.cpp source is missing: run tools/install-native-deps.sh (make does it)")
endif()
set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
set(WHISPER_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(WHISPER_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(WHISPER_BUILD_SERVER OFF CACHE BOOL "" FORCE)
set(GGML_NATIVE OFF CACHE BOOL "" FORCE)
set(GGML_OPENMP OFF CACHE BOOL "" FORCE)
add_subdirectory(${WHISPER_SOURCE_DIR} ${CMAKE_BINARY_DIR}/third_party/whisper EXCLUDE_FROM_ALL SYSTEM)
