#pragma once

#include "common/codecerror.h"

#include <utility>

// What every encoder and decoder gives back: a status and, when it is ok,
// the value made. A failure carries whatever the value was left as (a
// declared size the caller may still report, for one), never a half-made
// file to write.
template <class T>
struct Result
{
    CodecStatus status;
    T value{};

    Result() = default;
    Result(T made) : value(std::move(made)) {}
    Result(CodecStatus failure) : status(std::move(failure)) {}
    Result(CodecStatus failure, T left) : status(std::move(failure)), value(std::move(left)) {}

    bool ok() const { return status.ok(); }
    const T *operator->() const { return &value; }
    T *operator->() { return &value; }
};
