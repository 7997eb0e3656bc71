# The fuzz targets, each as name:source:library. The libFuzzer build (fuzz/CMakeLists.txt) and
# the replay tests (tests/fuzz) both read this list, so a new target is named once.
set(vorlena_fuzz_targets
  rule_table_fuzzer:RuleTableFuzzer.cpp:vorlena_shell
  catalogue_lookup_fuzzer:CatalogueLookupFuzzer.cpp:vorlena_lookup
  catalogue_search_fuzzer:CatalogueSearchFuzzer.cpp:vorlena_lookup
  text_extraction_fuzzer:TextExtractionFuzzer.cpp:vorlena_lookup
  url_list_fuzzer:UrlListReaderFuzzer.cpp:vorlena_batch)

# vorlena_fuzz_target_parts(ENTRY NAME SOURCE LIBRARY): the three parts of one entry.
function(vorlena_fuzz_target_parts entry name source library)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 n)
  list(GET parts 1 s)
  list(GET parts 2 l)
  set(${name} ${n} PARENT_SCOPE)
  set(${source} ${s} PARENT_SCOPE)
  set(${library} ${l} PARENT_SCOPE)
endfunction()
