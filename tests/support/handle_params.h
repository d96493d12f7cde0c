// The HandleParams record a test hands MRL_CreateHandle: handle index 1, the
// given property source, and an adapter when the test has one.
#pragma once

#include "morlo/morlo.h"

namespace morlo::test {

template <typename Source>
HandleParams handleParams(Source &source, ScanAdapter *adapter = nullptr, void *adapterContext = nullptr) {
    HandleParams params{};
    params.index = 1;
    params.adapter = adapter;
    params.adapterContext = adapterContext;
    params.propertySource = source.table();
    params.propertyContext = source.context();
    return params;
}

}  // namespace morlo::test
