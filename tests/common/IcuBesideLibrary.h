// What each unit of the ICU test computes, one unit per include order.
#ifndef ZEMBRI_TESTS_ICUBESIDELIBRARY_H
#define ZEMBRI_TESTS_ICUBESIDELIBRARY_H

#include <cstdint>
#include <string>

struct StatusReadings {
    bool libraryFailed;  // the library's test on the run's status
    bool icuSucceeded;   // ICU's test on an ICU status
    int32_t status;      // the run's status
    std::string run;     // the run after the pass
};

StatusReadings icuFirst();
StatusReadings libraryFirst();

#endif
