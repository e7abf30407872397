# One place for the warning level every target of ours builds with.
function(vantory_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  # In a unity build every source is an included file, and GCC then takes a coroutine frame that
  # holds a type of the file's anonymous namespace for a header's type: a false alarm there.
  if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(VANTORY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12's flow-based warnings depend on what -O3 inlines and give false alarms on
    # std::optional and std::string there; they stay warnings so that a release build (the one
    # scripts/run makes) never fails on them. The debug and sanitizer builds keep every error.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(
        ${target} PRIVATE $<$<CONFIG:Release>:-Wno-error=maybe-uninitialized -Wno-error=restrict
                          -Wno-error=array-bounds -Wno-error=stringop-overflow>)
    endif()
  endif()
endfunction()

# Strict Qt settings for the targets that use Qt: no silent conversions from char*, no
# connections without a context object, and QStringBuilder for concatenation.
function(vantory_qt_strict target)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT
                                               QT_USE_QSTRINGBUILDER QT_NO_KEYWORDS)
endfunction()
