# invokebench_add_texts(<target>): puts the library's language files beside the program <target>,
# under its name, where it looks for them at start-up: on Windows <folder>/<program>.<language>
# (a resource-only DLL), elsewhere <folder>/locale/<language>/LC_MESSAGES/<program>.mo. The files
# are copied each time the program is linked, and a changed file links it again.
#
# The languages are those the target invokebench::rtl lists in its INVOKEBENCH_LANGUAGE_FILES
# property, as "<language>|<file>"; its INVOKEBENCH_TEXTS_TARGET property names the target that
# builds them, where they are built with the program.
include_guard(GLOBAL)

function(invokebench_add_texts target)
  get_target_property(files invokebench::rtl INVOKEBENCH_LANGUAGE_FILES)
  get_target_property(builder invokebench::rtl INVOKEBENCH_TEXTS_TARGET)
  if(NOT files)
    return()
  endif()
  set(folder "$<TARGET_FILE_DIR:${target}>")
  set(program "$<TARGET_FILE_BASE_NAME:${target}>")
  foreach(entry IN LISTS files)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 language)
    list(GET parts 1 file)
    if(WIN32)
      # Windows writes a language's territory after a dash: fr_CA is fr-CA there
      string(REPLACE "_" "-" language "${language}")
      set(dir "${folder}")
      set(copy "${folder}/${program}.${language}")
    else()
      set(dir "${folder}/locale/${language}/LC_MESSAGES")
      set(copy "${dir}/${program}.mo")
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${file}" "${copy}"
      VERBATIM)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${file}")
  endforeach()
  if(builder)
    add_dependencies(${target} ${builder})
  endif()
endfunction()
