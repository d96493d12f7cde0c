// Wrappers around a caller's function table (ScanAdapter, PropertySource):
// one forwarding function per slot, made from the slot's own signature. The
// wrapper sees every call first (Wrapper::intercept<Slot>) and may answer it
// itself; otherwise the call goes on to the wrapped table with its context.
#pragma once

#include <cstdint>

namespace morlo::sweep {

template <typename Table, typename Wrapper, typename Function>
struct Forward;

template <typename Table, typename Wrapper, typename... Args>
struct Forward<Table, Wrapper, std::int32_t (*)(void *, Args...)> {
    template <std::int32_t (*Table::*Member)(void *, Args...), std::uint32_t Slot>
    static std::int32_t call(void *context, Args... args) {
        Wrapper &self = *static_cast<Wrapper *>(context);
        std::int32_t answer = 0;
        if (self.template intercept<Slot>(&answer, args...)) return answer;
        return (self.inner()->*Member)(self.innerContext(), args...);
    }
};

// Fills slot `name` of the wrapper's table_ with its forwarding function.
#define MORLO_FORWARD_SLOT(Table, Wrapper, name, slot) \
  table_.name = &Forward<Table, Wrapper, decltype(Table::name)>::template call<&Table::name, slot>

}  // namespace morlo::sweep
