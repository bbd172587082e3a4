# What a Windows build takes from the build machine: nlohmann-json's headers
# (header-only, the same files as the native build) and GoogleTest built from
# Debian's source package (googletest), as no Windows build of it is packaged.

# Only the nlohmann folder is put on the include path: the build machine's
# /usr/include holds glibc's headers, which the Windows compiler must not see.
find_path(KOLVARD_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(KOLVARD_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${KOLVARD_HOST_HEADERS})
if(NOT EXISTS ${KOLVARD_HOST_HEADERS}/nlohmann)
  file(CREATE_LINK ${KOLVARD_NLOHMANN_INCLUDE}/nlohmann ${KOLVARD_HOST_HEADERS}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${KOLVARD_HOST_HEADERS})
set(nlohmann_json_FOUND TRUE)

if(KOLVARD_TESTS)
  find_path(KOLVARD_GOOGLETEST_SOURCE CMakeLists.txt PATHS /usr/src/googletest NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(${KOLVARD_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest names its targets GTest::gtest and GTest::gtest_main itself;
  # gmock's headers stand beside gtest's, as Debian's packages install them.
  target_include_directories(gtest INTERFACE ${KOLVARD_GOOGLETEST_SOURCE}/googlemock/include)
  set(GTest_FOUND TRUE)
endif()
