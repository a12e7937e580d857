# The fuzz targets: fuzz/fuzz_<name>.cpp, each with the library it needs.
# The libFuzzer build (fuzz/CMakeLists.txt, clang, QV_FUZZ=ON) makes
# fuzz_<name> of each; the test build makes fuzz_replay_<name> of each (the
# same file with a plain main, fuzz/replay_main.cpp) and replays the corpus
# fuzz/corpus/<name>/ as the test FuzzCorpus.<name>. A new target is one
# more pair here and a corpus folder.
set(QV_FUZZ_TARGETS
  profile qv_platform
  mission qv_all
  mission_play qv_all
  menu qv_all
  wave qv_all
  image qv_platform
  font qv_all
  mesh qv_platform
  saved_games qv_persist
  scores qv_persist
  sound_events qv_audio
  midi qv_platform
  play_url qv_platform
  config_numbers qv_core)
