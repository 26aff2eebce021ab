# Sources are compiled in batches, one translation unit per batch, so that the Qt, QCoro,
# GoogleTest and project headers that nearly every source includes are parsed once per batch
# instead of once per source.
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)

function(talmora_subdirectories directory result)
    get_property(children DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    set(all ${directory})
    foreach(child IN LISTS children)
        talmora_subdirectories(${child} below)
        list(APPEND all ${below})
    endforeach()
    set(${result} ${all} PARENT_SCOPE)
endfunction()

# A source that includes X11's headers is compiled on its own: their macros (None, Bool,
# KeyPress, ...) break any Qt header that follows them in a batch.
function(talmora_compile_x11_sources_alone)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/Platform/*.cpp ${CMAKE_SOURCE_DIR}/TalmoraCore/*.cpp
        ${CMAKE_SOURCE_DIR}/TalmoraDesktop/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.cpp
        ${CMAKE_SOURCE_DIR}/bench/*.cpp)
    set(x11_sources)
    foreach(source IN LISTS sources)
        file(STRINGS ${source} x11 REGEX "#include <X11/" LIMIT_COUNT 1)
        if(x11)
            list(APPEND x11_sources ${source})
        endif()
    endforeach()
    talmora_subdirectories(${CMAKE_SOURCE_DIR} directories)
    set_source_files_properties(${x11_sources} DIRECTORY ${directories}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
