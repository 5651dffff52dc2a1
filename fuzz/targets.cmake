# The fuzz targets, shared by fuzz/ (libFuzzer, clang) and tests/fuzz/
# (the same sources over a replay main, in any build). For each target:
# the libraries it needs and the globs of its seeds under tests/data.
set(CORVANE_FUZZ_TARGETS ti92reader packedbits bitmap inspect ti8xfile evofile ti85file im8cimage)

set(corvane_fuzz_libs_ti92reader corvane_codec corvane_canvas)
set(corvane_fuzz_libs_packedbits corvane_codec corvane_canvas)
set(corvane_fuzz_libs_bitmap corvane_canvas)
set(corvane_fuzz_libs_inspect corvane_convert_core corvane_imaging_builtin corvane_link_builtin)
set(corvane_fuzz_libs_ti8xfile corvane_codec corvane_canvas)
# Qt for the shared check header only; the code under test has none.
set(corvane_fuzz_libs_evofile corvane_codec Qt6::Core)
set(corvane_fuzz_libs_ti85file corvane_codec Qt6::Core)
set(corvane_fuzz_libs_im8cimage corvane_codec Qt6::Core)

set(corvane_fuzz_seeds_ti92reader "*.92i" "*.92I")
set(corvane_fuzz_seeds_packedbits "*.92i" "*.92I")
set(corvane_fuzz_seeds_bitmap "*.bmp" "*.BMP")
set(corvane_fuzz_seeds_inspect "*.92i" "*.92I" "*.9?g" "*.9?G")
set(corvane_fuzz_seeds_ti8xfile "*.8[xX][iIgG]" "*.83[iIgG]" "*.8[cC][iIaA]")
# No fixtures of these kinds yet: fuzz/make_core_seeds.py writes their seeds.
set(corvane_fuzz_seeds_evofile "*.8[cC][iIaA]2")
set(corvane_fuzz_seeds_ti85file "*.8[56][iIgG]")
set(corvane_fuzz_seeds_im8cimage "*.im8c")

# Sets <out> to the seed files of a target: its globs over tests/data,
# every input kept in tests/data/fuzz-regressions/<target>/ and the extra
# seeds in fuzz/seeds/<target>/.
function(corvane_fuzz_seeds target out)
    set(globs)
    foreach(glob IN LISTS corvane_fuzz_seeds_${target})
        list(APPEND globs ${PROJECT_SOURCE_DIR}/tests/data/${glob})
    endforeach()
    file(GLOB_RECURSE seeds CONFIGURE_DEPENDS ${globs})
    list(FILTER seeds EXCLUDE REGEX "/fuzz-regressions/")
    foreach(dir ${PROJECT_SOURCE_DIR}/tests/data/fuzz-regressions/${target}
                ${PROJECT_SOURCE_DIR}/fuzz/seeds/${target})
        file(GLOB_RECURSE more CONFIGURE_DEPENDS ${dir}/*)
        list(APPEND seeds ${more})
    endforeach()
    set(${out} ${seeds} PARENT_SCOPE)
endfunction()
