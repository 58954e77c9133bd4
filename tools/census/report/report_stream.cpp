// The report reader's streaming guard: a report, or a sweep's list of them, checked against the
// report's table of fields as the parser comes to each value.
#include "report_stream.h"

#include <algorithm>
#include <string>

#include "report_fields.h"
#include "shown.h"
#include "tool.h"

namespace {

using Json = nlohmann::json;

// Reads a report, or a sweep's list of them, as the parser comes to each value: every value is
// checked against the report's fields where it stands, and only the fields a report has are
// kept, a report at a time. A refusal comes as soon as a value does not fit (an unknown field, a
// field given twice, a container where none belongs, too many entries, a long string), so that
// reading takes time linear in the input and memory bounded by the reports. Each report is
// handed on as its object ends.
class ReportStream {
  public:
    using Done = std::function<void(const Json& report)>;
    explicit ReportStream(const Done& done) : done_(done) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool value) { return Put(value); }
    bool number_integer(std::int64_t value) { return Put(value); }
    bool number_unsigned(std::uint64_t value) { return Put(value); }
    bool number_float(double value, const std::string&) { return Put(value); }
    bool string(std::string& value) {
        if (value.size() > field::kMostStringBytes)
            Refuse(Where() + "expected a string of at most " +
                   std::to_string(field::kMostStringBytes) + " characters, found one of " +
                   std::to_string(value.size()));
        return Put(value);
    }
    bool binary(Json::binary_t&) { return Put(nullptr); }

    bool start_object(std::size_t) {
        if (depth_ == 0) {
            sweep_ = false;
            StartReport();
        } else if (depth_ == 1 && sweep_) {
            if (reports_ == field::kMostRuleSets)
                Refuse("it holds more reports than a sweep has rule sets, " +
                       std::to_string(field::kMostRuleSets));
            StartReport();
        } else if (field_ != nullptr && field_->shape == field::Shape::Object &&
                   depth_ == reportDepth_ + 1 && !inList_) {
            object_ = &report_[field_->name];
            *object_ = Json::object();
        } else {
            Misplaced("an object");
        }
        ++depth_;
        return true;
    }

    bool key(std::string& name) {
        if (object_ != nullptr) {
            const auto& fields = field_->fields;
            if (std::find_if(fields.begin(), fields.end(),
                             [&](const field::Field& f) { return name == f.name; }) == fields.end())
                Refuse("field '" + std::string(field_->name) + "." + Shown(name) +
                       "' is not one a report has");
            if (object_->contains(name))
                Refuse("field '" + std::string(field_->name) + "." + name + "' is given twice");
            key_ = name;
            return true;
        }
        auto known = std::find_if(field::All().begin(), field::All().end(),
                                  [&](const field::Field& f) { return name == f.name; });
        if (known == field::All().end())
            Refuse("field '" + Shown(name) + "' is not one a report has");
        if (report_.contains(name)) Refuse("field '" + name + "' is given twice");
        field_ = &*known;
        return true;
    }

    bool end_object() {
        --depth_;
        if (object_ != nullptr) {
            object_ = nullptr;
            field_ = nullptr;
            return true;
        }
        // A report has ended.
        field_ = nullptr;
        try {
            done_(report_);
        } catch (const BadInput& error) {
            if (!sweep_) throw;
            throw BadInput("rule set " + std::to_string(reports_) + ": " + error.what());
        }
        report_ = Json();
        return true;
    }

    bool start_array(std::size_t) {
        if (depth_ == 0) {
            sweep_ = true;
        } else if (field_ != nullptr && field_->shape == field::Shape::List && object_ == nullptr &&
                   !inList_ && depth_ == reportDepth_ + 1) {
            inList_ = true;
            report_[field_->name] = Json::array();
        } else {
            Misplaced("a list");
        }
        ++depth_;
        return true;
    }

    bool end_array() {
        --depth_;
        if (depth_ == 0) {
            if (reports_ == 0) Refuse("it is an empty list, not a report");
            return true;
        }
        inList_ = false;
        field_ = nullptr;
        return true;
    }

    bool parse_error(std::size_t byte, const std::string&,
                     const nlohmann::detail::exception& error) {
        if (error.id == 406) Refuse("it holds a number beyond any that JSON can carry");
        Refuse("it is not JSON: a syntax error at byte " + std::to_string(byte));
    }

    // Whether the text was a sweep's array of reports.
    bool Sweep() const { return sweep_; }

  private:
    void StartReport() {
        ++reports_;
        reportDepth_ = depth_;
        report_ = Json::object();
    }

    // A value where the reading stands: a field of the report or of one of its objects, or an
    // entry of one of its lists.
    bool Put(Json value) {
        if (depth_ == 0 || (depth_ == 1 && sweep_))
            Refuse(std::string(sweep_ ? "rule set " + std::to_string(reports_ + 1) + ": " : "") +
                   "expected a report (a JSON object), found " + Shown(value.dump()));
        if (object_ != nullptr) {
            (*object_)[key_] = std::move(value);
        } else if (inList_) {
            Json& list = report_[field_->name];
            if (list.size() == field_->entries)
                Refuse("field '" + std::string(field_->name) + "': expected a list of at most " +
                       std::to_string(field_->entries) + " entries");
            list.push_back(std::move(value));
        } else if (field_->shape != field::Shape::Value) {
            Refuse("field '" + std::string(field_->name) + "': expected " +
                   (field_->shape == field::Shape::List ? "a list" : "an object") + ", found " +
                   Shown(value.dump()));
        } else {
            report_[field_->name] = std::move(value);
            field_ = nullptr;
        }
        return true;
    }

    // An object or a list where the report has none: deeper than a report nests, or in the
    // place of a value.
    [[noreturn]] void Misplaced(const std::string& found) {
        if (depth_ > reportDepth_ + 1) Refuse("it nests deeper than a report does");
        if (depth_ == 1 && sweep_)
            Refuse("rule set " + std::to_string(reports_ + 1) +
                   ": expected a report (a JSON object), found " + found);
        const char* expected[] = {"a value", "an object", "a list"};
        Refuse(Where() + "expected " + expected[static_cast<int>(field_->shape)] + ", found " +
               found);
    }

    std::string Where() const {
        if (field_ == nullptr) return "";
        return "field '" + std::string(field_->name) + (object_ != nullptr ? "." + key_ : "") +
               "': ";
    }

    [[noreturn]] static void Refuse(const std::string& why) { throw BadInput(why); }

    const Done& done_;
    Json report_;                          // the fields of the report being read
    Json* object_ = nullptr;               // the object of the report being read, if any
    const field::Field* field_ = nullptr;  // the field whose value comes next
    std::string key_;                      // in an object, the field whose value comes next
    bool inList_ = false;
    bool sweep_ = false;
    int depth_ = 0;        // of the containers open
    int reportDepth_ = 0;  // of the report's object
    std::size_t reports_ = 0;
};

}  // namespace

void StreamReports(std::string_view text, const std::function<void(const nlohmann::json&)>& done,
                   bool& sweep) {
    ReportStream stream(done);
    Json::sax_parse(text, &stream);
    sweep = stream.Sweep();
}
