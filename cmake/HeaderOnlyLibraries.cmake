# The header-only libraries that the record and the command line use: nlohmann/json and CLI11, from
# Debian's packages for the host (nlohmann-json3-dev, libcli11-dev). The cross build reaches the same
# headers through a folder that holds links to just their two folders, since the host's
# /usr/include must not reach mingw.
add_library(header_only_libraries INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${host_headers})
  foreach(folder CLI nlohmann)
    if(NOT EXISTS /usr/include/${folder})
      message(FATAL_ERROR "/usr/include/${folder} is missing: scripts/setup-deps windows installs it")
    endif()
    file(CREATE_LINK /usr/include/${folder} ${host_headers}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(header_only_libraries SYSTEM INTERFACE ${host_headers})
else()
  find_package(nlohmann_json REQUIRED)
  target_link_libraries(header_only_libraries INTERFACE nlohmann_json::nlohmann_json)
endif()
