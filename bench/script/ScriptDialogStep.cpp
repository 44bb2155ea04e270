/*
 * Maps each field of a TTransformJob to a name and a pair of functions that read its values as
 * long longs and write them back. A script can then set one field from text such as "FirstBar=3"
 * and print every field as text. Fields() builds the table once. SetJobField looks the name up in
 * it, splits the value at commas and parses each piece, and JobFieldLines walks the table in
 * order. A scalar holds one value and an array up to its std::array length, and every value is
 * cast to and from the member's own type.
 */
#include "ScriptDialogStep.h"

#include "TransformJob.h"

#include <charconv>
#include <functional>
#include <span>

namespace mvd::script {

namespace {

// True only when the whole text is one base-10 integer: "-5" passes, while "", " 5", "+5" and
// "12a" fail, because from_chars skips no spaces, takes no plus sign and must stop at the end.
bool ParseNumber(const std::string& text, long long& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// One field: its values as numbers, read and written.
struct TJobField {
    const char* Name;
    std::function<std::vector<long long>(const TTransformJob&)> Get;
    std::function<void(TTransformJob&, const std::vector<long long>&)> Set;
    // The most values Set accepts: 1 for a scalar, N for an array; SetJobField rejects more before
    // calling Set.
    size_t Count;
};

template <typename T> TJobField Scalar(const char* name, T TTransformJob::*member)
{
    // Set reads only v[0]; SetJobField always hands over at least one value, since a failed parse
    // returns before Set is reached.
    return { name, [member](const TTransformJob& j) { return std::vector<long long> { static_cast<long long>(j.*member) }; },
        [member](TTransformJob& j, const std::vector<long long>& v) { j.*member = static_cast<T>(v[0]); }, 1 };
}

template <typename T, size_t N> TJobField Array(const char* name, std::array<T, N> TTransformJob::*member)
{
    return { name,
        [member](const TTransformJob& j) {
            std::vector<long long> values;
            for (const T& v : j.*member)
                values.push_back(static_cast<long long>(v));
            return values;
        },
        [member](TTransformJob& j, const std::vector<long long>& v) {
            // Fewer values than N overwrite only the leading elements and leave the rest as they
            // were.
            for (size_t i = 0; i < N && i < v.size(); ++i)
                (j.*member)[i] = static_cast<T>(v[i]);
        },
        N };
}

const std::vector<TJobField>& Fields()
{
    using J = TTransformJob;
    // Built on the first call; this order is both the search order of SetJobField and the line
    // order of JobFieldLines.
    static const std::vector<TJobField> fields = {
        Scalar("Kind", &J::Kind),
        Scalar("FirstBar", &J::FirstBar),
        Scalar("LastBar", &J::LastBar),
        Scalar("SourceVoice", &J::SourceVoice),
        Scalar("TargetVoice", &J::TargetVoice),
        Scalar("TargetStartBar", &J::TargetStartBar),
        Scalar("IntervalSize", &J::IntervalSize),
        Scalar("IntervalQuality", &J::IntervalQuality),
        Scalar("Direction", &J::Direction),
        Scalar("Octave", &J::Octave),
        Scalar("Clef", &J::Clef),
        Scalar("SourceKey", &J::SourceKey),
        Scalar("TargetKey", &J::TargetKey),
        Scalar("ContentMask", &J::ContentMask),
        Scalar("TargetMode", &J::TargetMode),
        Scalar("RangeMode", &J::RangeMode),
        Scalar("AutoFormat", &J::AutoFormat),
        Scalar("FormatSetChoice", &J::FormatSetChoice),
        Scalar("ChangeKeySignature", &J::ChangeKeySignature),
        Scalar("RestPlacement", &J::RestPlacement),
        Scalar("LowestFretPlusOne", &J::LowestFretPlusOne),
        Scalar("TablatureType", &J::TablatureType),
        Scalar("BackTranscription", &J::BackTranscription),
        Array("StringTunings", &J::StringTunings),
        Array("StringTuningAlterations", &J::StringTuningAlterations),
        Scalar("TablatureFont", &J::TablatureFont),
        Scalar("ChordHeight", &J::ChordHeight),
        Scalar("CarryOverMask", &J::CarryOverMask),
        Array("Accompaniment", &J::Accompaniment),
        Scalar("AccompanimentExtra", &J::AccompanimentExtra),
        Scalar("BassForm", &J::BassForm),
    };
    return fields;
}

} // namespace

bool SetJobField(TTransformJob& job, const std::string& assignment, std::string& reason)
{
    const size_t eq = assignment.find('=');
    const std::string name = assignment.substr(0, eq);
    // With no '=' the whole assignment becomes the name and the text is empty, so a known name
    // then fails as taking numbers.
    const std::string text = eq == std::string::npos ? std::string() : assignment.substr(eq + 1);
    for (const TJobField& field : Fields()) {
        if (name != field.Name)
            continue;
        std::vector<long long> values;
        size_t start = 0;
        // Splits at each comma: "40,45" gives 40 then 45; a trailing or doubled comma leaves an
        // empty piece, which fails ParseNumber.
        for (;;) {
            const size_t comma = text.find(',', start);
            long long v = 0;
            if (!ParseNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), v)) {
                reason = "dialog: " + name + " takes numbers, not " + text;
                return false;
            }
            values.push_back(v);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        // Example: "Kind=1,2" parses two values, but a scalar's Count is 1, so it fails with
        // "takes 1 values".
        if (values.size() > field.Count) {
            reason = "dialog: " + name + " takes " + std::to_string(field.Count) + " values";
            return false;
        }
        field.Set(job, values);
        return true;
    }
    reason = "dialog: the job has no field " + name;
    return false;
}

std::vector<std::string> JobFieldLines(const TTransformJob& job)
{
    std::vector<std::string> lines;
    for (const TJobField& field : Fields()) {
        std::string line = std::string(field.Name) + "=";
        const std::vector<long long> values = field.Get(job);
        for (size_t i = 0; i < values.size(); ++i)
            line += (i ? "," : "") + std::to_string(values[i]);
        lines.push_back(line);
    }
    return lines;
}

} // namespace mvd::script
