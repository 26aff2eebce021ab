# Compiles every header of the libraries in a source file of its own, so that a header that
# leans on what another header brought in fails the build. Before the header, the source
# declares a qHash overload in the namespace: a header whose unqualified qHash call would
# then stop finding Qt's overloads breaks whenever it follows any header that declares one.
function(talmora_check_headers)
    set(sources)
    foreach(root IN ITEMS Platform TalmoraCore TalmoraDesktop)
        file(GLOB_RECURSE headers RELATIVE ${CMAKE_SOURCE_DIR}/${root} CONFIGURE_DEPENDS
            ${CMAKE_SOURCE_DIR}/${root}/*.h)
        foreach(header IN LISTS headers)
            string(MAKE_C_IDENTIFIER "${root}/${header}" name)
            set(source ${CMAKE_BINARY_DIR}/header-check/${name}.cpp)
            file(CONFIGURE OUTPUT ${source} CONTENT
"namespace talmora {
struct HeaderCheck;
void qHash(const HeaderCheck &);
} // namespace talmora
#include \"${header}\"
")
            list(APPEND sources ${source})
        endforeach()
    endforeach()
    add_library(talmora_header_check OBJECT ${sources})
    set_target_properties(talmora_header_check PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
    target_link_libraries(talmora_header_check PRIVATE
        talmora_desktop talmora_platform_fakes Qt6::Gui Qt6::Network Qt6::DBus
        PkgConfig::SQLite3 PkgConfig::ICU PkgConfig::LibSecret)
endfunction()
