#pragma once

// The failure and result of the codec parts on the standard library
// alone: the Evo container and its pictures, the TI-85/86 files and the
// IM8C images. Like CodecStatus, the detail is data ("33441 of 33513
// bytes", a key, a size), never a sentence.

#include <string>
#include <utility>

namespace Core {

enum class Fault {
    None,
    TooShort,        // the bytes end before what they declare; detail: "N of M bytes"
    TooLarge,        // larger than the layout allows; detail: what and how large
    NotThisLayout,   // another kind of file altogether; detail: what was found
    Damaged,         // inside the layout but not as it must be; detail: what
    NotAPicture,     // a sound variable of another kind; detail: its type
    InvalidName,     // a name the file cannot hold; detail: the name and why
};

struct Status
{
    Fault fault = Fault::None;
    std::string detail{};

    bool ok() const { return fault == Fault::None; }
};

inline Status Failure(Fault fault, std::string detail)
{
    return {fault, std::move(detail)};
}

template <class T>
struct Result
{
    Status status{};
    T value{};

    Result() = default;
    Result(T made) : value(std::move(made)) {}
    Result(Status failure) : status(std::move(failure)) {}

    bool ok() const { return status.ok(); }
    const T *operator->() const { return &value; }
    T *operator->() { return &value; }
};

// "N of M bytes": the detail of every TooShort.
inline std::string OfBytes(std::size_t have, std::size_t need)
{
    return std::to_string(have) + " of " + std::to_string(need) + " bytes";
}

} // namespace Core
