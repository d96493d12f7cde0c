set(MORLO_VOCABULARY_HEADERS base/clock_setting.h)
