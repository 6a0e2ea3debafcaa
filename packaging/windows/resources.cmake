# The Windows programs' own resources: the application icon and the version information that
# Explorer shows in a file's properties, made from the project's version.

# access2csv_version_resource(TARGET DESCRIPTION): compiles a VERSIONINFO and the icon into
# TARGET, an executable.
function(access2csv_version_resource target description)
  set(RC_NAME ${target})
  set(RC_FILE_NAME ${target}.exe)
  set(RC_DESCRIPTION "${description}")
  set(RC_ICON ${PROJECT_SOURCE_DIR}/packaging/icon/access2csv.ico)
  set(RC_VERSION_COMMAS
      "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_info.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version_info.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${RC_ICON})
  target_sources(${target} PRIVATE ${rc})
endfunction()
