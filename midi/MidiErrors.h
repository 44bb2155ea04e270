// Exceptions of the MIDI components. Their texts are English and fixed:
// callers that show them to the user put a German message in front.
#pragma once

#include <stdexcept>

namespace mvd {

class EMidiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EMidiData : public EMidiError {
public:
    using EMidiError::EMidiError;
};

class EMidiTrackStream : public EMidiError {
public:
    using EMidiError::EMidiError;
};

class EVirtualMemory : public EMidiError {
public:
    using EMidiError::EMidiError;
};

class EMidiOutputPort : public EMidiError {
public:
    using EMidiError::EMidiError;
};

class ERiffError : public EMidiError {
public:
    using EMidiError::EMidiError;
};

} // namespace mvd
