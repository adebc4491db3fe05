# vorbel_add_fuzzer(NAME <name> SOURCES <files...> LIBS <targets...> CORPUS <dir>)
# With -DVORBEL_FUZZ=ON (clang): a libFuzzer target. With VORBEL_FUZZ the options target
# instruments every library for coverage and ASan/UBSan (see VorbelOptions.cmake), so the parsers
# inside the libraries are what the fuzzer explores.
# Otherwise, in a build with tests: <name>_replay, the same target linked to a plain main that
# feeds each file of the seed corpus to LLVMFuzzerTestOneInput, registered in CTest as
# <name>_replay too (under ASan+UBSan in a -DVORBEL_SANITIZE=ON build).
function(vorbel_add_fuzzer)
    cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
    if(VORBEL_FUZZ)
        add_executable(${F_NAME} ${F_SOURCES})
        target_link_libraries(${F_NAME} PRIVATE vorbel_options ${F_LIBS})
        target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
        target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
        set(fuzz_target ${F_NAME})
    else()
        set(fuzz_target ${F_NAME}_replay)
        add_executable(${fuzz_target} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/support/corpus_replay.cpp)
        target_link_libraries(${fuzz_target} PRIVATE vorbel_options ${F_LIBS})
        add_test(NAME ${fuzz_target} COMMAND ${fuzz_target} ${F_CORPUS})
        set_tests_properties(${fuzz_target} PROPERTIES TIMEOUT 120 LABELS fuzz
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
    # Targets that set properties on the fuzzer by its name find it either way.
    set(VORBEL_FUZZ_TARGET ${fuzz_target} PARENT_SCOPE)
endfunction()
