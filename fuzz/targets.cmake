# The fuzz targets: fuzz/fuzz_<name>.cpp, each with the library it needs.
# The libFuzzer build (fuzz/CMakeLists.txt, clang, QV_FUZZ=ON) makes
# fuzz_<name> of each; the test build makes fuzz_replay_<name> of each (the
# same file with a plain main, fuzz/replay_main.cpp) and replays the corpus
# fuzz/corpus/<name>/ as the test FuzzCorpus.<name>. A new target is one
# more pair here and a corpus folder.
set(QV_FUZZ_TARGETS
  ini qv_formats
  mission qv_all
  mission_play qv_all
  mission_check qv_all
  menu qv_all
  wave qv_formats
  image qv_formats
  image_layout qv_formats
  font qv_all
  mesh qv_formats
  saved_games qv_persist
  scores qv_persist
  sound_events qv_audio
  midi qv_formats
  play_url qv_platform
  config_numbers qv_core
  replay_file qv_all
  soundfont qv_formats
  campaign qv_platform
  editor_edits qv_editor
  editor_recovery qv_editor)

# The pairs taken apart once: QV_FUZZ_NAMES, and QV_FUZZ_LIB_<name> for each.
set(QV_FUZZ_NAMES)
list(LENGTH QV_FUZZ_TARGETS qv_fuzz_n)
math(EXPR qv_fuzz_last "${qv_fuzz_n} - 1")
foreach(qv_fuzz_i RANGE 0 ${qv_fuzz_last} 2)
  math(EXPR qv_fuzz_j "${qv_fuzz_i} + 1")
  list(GET QV_FUZZ_TARGETS ${qv_fuzz_i} qv_fuzz_name)
  list(GET QV_FUZZ_TARGETS ${qv_fuzz_j} QV_FUZZ_LIB_${qv_fuzz_name})
  list(APPEND QV_FUZZ_NAMES ${qv_fuzz_name})
endforeach()
