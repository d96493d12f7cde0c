# The headers of the library that code outside src/ may include: the clock
# settings and their arithmetic, the controller clock ranges, the value
# parsing, the adapter request records, and the keyword lists and limits of
# the option blocks. They make the target morlo_vocabulary; the include test
# (tests/layers) fails on any other src/ header included from outside.
set(MORLO_VOCABULARY_HEADERS
  base/clock_ranges.h
  base/clock_setting.h
  base/keyword_list.h
  base/scan_records.h
  base/value_parsing.h
  config/clock_keywords.h
  config/clock_options.h
  config/dot7_keywords.h
  config/general_keywords.h
  config/pod_options.h)
