# Stages the public headers under OUT_DIR/zembri_morx/, the one folder that
# consumers put on their include path (`#include <zembri_morx/morph/MorxDriver.h>`),
# both for the build tree and for the install. In the staged copies each
# header includes the others relative to itself ("../common/LEErrorCode.h"),
# which resolves before any -I path, so that another library's common/ or
# morph/ cannot shadow them. The sources keep their folder-rooted includes.
function(zembri_stage_public_headers source_dir out_dir)
  set(headers ${ARGN})
  # A header no longer public leaves no stale copy to be installed.
  file(GLOB_RECURSE staged_files RELATIVE ${out_dir}/zembri_morx ${out_dir}/zembri_morx/*)
  foreach(file IN LISTS staged_files)
    if(NOT file IN_LIST headers)
      file(REMOVE ${out_dir}/zembri_morx/${file})
    endif()
  endforeach()
  foreach(header IN LISTS headers)
    set(source ${source_dir}/${header})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(READ ${source} text)
    string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" included "${include}")
      if(NOT included IN_LIST headers)
        message(FATAL_ERROR "public header ${header} includes ${included}, which is not in ZEMBRI_PUBLIC_HEADERS: "
                            "its installed copy would not compile")
      endif()
    endforeach()
    string(REGEX REPLACE "#include \"(common|tables|sfnt|morph|text)/" "#include \"../\\1/" staged "${text}")
    set(target ${out_dir}/zembri_morx/${header})
    set(old "")
    if(EXISTS ${target})
      file(READ ${target} old)
    endif()
    # Written only when it changes, so that a configure rebuilds nothing.
    if(NOT old STREQUAL staged)
      file(WRITE ${target} "${staged}")
    endif()
  endforeach()
endfunction()
