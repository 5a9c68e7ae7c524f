// Which elements are ID and password fields, and which forms are login forms.
#include "FakeTrackerHost.h"

#include <gtest/gtest.h>

namespace {

struct FieldCase {
    const char* type;
    const char* name;
    bool id;
    bool password;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.type << " " << c.name;
}

class FieldRules : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldRules, NameAndTypeDecide) {
    const FieldCase& c = GetParam();
    auto element = MakeElement(c.type, c.name);
    EXPECT_EQ(TFBrowser::IsIdField(element), std::optional<bool>(c.id));
    EXPECT_EQ(TFBrowser::IsPasswordField(element), std::optional<bool>(c.password));
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldRules,
                         ::testing::Values(
                             // ID names: any of the words anywhere in the lower-cased name.
                             FieldCase{"text", "userid", true, false}, FieldCase{"text", "UserName", true, false},
                             FieldCase{"text", "email", true, false}, FieldCase{"text", "login_id", true, false},
                             FieldCase{"text", "nickname", true, false}, FieldCase{"text", "provider", true, false},
                             FieldCase{"text", "MEMBER_ID", true, false},
                             // Password names.
                             FieldCase{"password", "passwd", false, true}, FieldCase{"password", "userpw", false, true},
                             FieldCase{"password", "pass", false, true}, FieldCase{"password", "pin_no", false, true},
                             FieldCase{"password", "PASSWORD", false, true},
                             // Names that hold none of the words.
                             FieldCase{"text", "search", false, false}, FieldCase{"text", "q", false, false},
                             FieldCase{"password", "answer", false, false}, FieldCase{"text", "", false, false},
                             FieldCase{"password", "", false, false},
                             // The type is compared exactly: capitals do not match, and the name does not cross types.
                             FieldCase{"TEXT", "userid", false, false}, FieldCase{"Text", "userid", false, false},
                             FieldCase{"Password", "passwd", false, false}, FieldCase{"text", "passwd", false, false},
                             FieldCase{"password", "userid", false, false}, FieldCase{"hidden", "userid", false, false},
                             FieldCase{"email", "email", false, false},
                             // A Korean name with "ID" in it is an ID name.
                             FieldCase{"text", "\xbe\xc6\xc0\xcc\xb5\xf0ID", true, false},
                             // The second byte of a double-byte character is no letter: 0x81 0x49 ("I" as a trail byte)
                             // followed by "d" does not spell "id".
                             FieldCase{"text",
                                       "\x81\x49"
                                       "d",
                                       false, false},
                             // Words are found only where a character starts: in "걁d" (0x81 0x69 "d") the
                             // "i" is the second byte of 걁, in "걈w" (0x81 0x70 "w") the "p" is.
                             FieldCase{"text",
                                       "\x81\x69"
                                       "d",
                                       false, false},
                             FieldCase{"password",
                                       "\x81\x70"
                                       "w",
                                       false, false},
                             FieldCase{"text",
                                       "\xb0\xa1\x81\x69"
                                       "d",
                                       false, false},
                             // Korean names that hold the words honestly.
                             FieldCase{"text",
                                       "\x81\x69"
                                       "id",
                                       true, false},
                             FieldCase{"text", "\xc8\xb8\xbf\xf8id", true, false},
                             FieldCase{"password",
                                       "\x81\x70"
                                       "pw",
                                       false, true},
                             FieldCase{"password", "\xba\xf1\xb9\xd0PW", false, true}));

TEST(FieldRulesFailure, AFailingPropertyIsNoAnswer) {
    auto noType = MakeElement("text", "userid");
    noType->failing = {"Type"};
    EXPECT_EQ(TFBrowser::IsIdField(noType), std::nullopt);
    EXPECT_EQ(TFBrowser::IsPasswordField(noType), std::nullopt);

    auto noName = MakeElement("text", "userid");
    noName->failing = {"Name"};
    EXPECT_EQ(TFBrowser::IsIdField(noName), std::nullopt);
    // The type rules the name out before it is read.
    EXPECT_EQ(TFBrowser::IsPasswordField(noName), std::optional<bool>(false));
}

struct FormCase {
    const char* label;
    std::vector<const char*> types; // element types in order; "-" is a position with no element
    std::optional<bool> login;
};

void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.label;
}

class LoginFormRule : public ::testing::TestWithParam<FormCase> {};

TEST_P(LoginFormRule, AtMostTwoTextFields) {
    std::vector<MemoryElementPtr> elements;
    for (const char* type : GetParam().types)
        elements.push_back(std::string(type) == "-" ? nullptr : MakeElement(type, "f"));
    EXPECT_EQ(TFBrowser::IsLoginForm(MakeForm(elements)), GetParam().login) << GetParam().label;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginFormRule,
    ::testing::Values(FormCase{"id and password", {"text", "password", "submit"}, true},
                      FormCase{"two text fields", {"text", "text", "password"}, true},
                      FormCase{"three text fields", {"text", "text", "text", "password"}, false},
                      FormCase{"lone password", {"password"}, true}, FormCase{"empty form", {}, true},
                      FormCase{"other types not counted",
                               {"hidden", "hidden", "hidden", "checkbox", "text", "password", "submit"},
                               true},
                      FormCase{"capitals not counted", {"TEXT", "Text", "TEXT", "text", "password"}, true},
                      FormCase{"positions without element", {"text", "-", "text", "-", "password"}, true}));

TEST(LoginFormRuleFailure, MissingOrFailingElements) {
    auto noList = MakeForm({MakeElement("text", "userid")});
    noList->hasElements = false;
    EXPECT_EQ(TFBrowser::IsLoginForm(noList), std::optional<bool>(false));

    auto unreadable = MakeForm({MakeElement("text", "userid")});
    unreadable->failing = {"Elements"};
    EXPECT_EQ(TFBrowser::IsLoginForm(unreadable), std::nullopt);

    auto badElement = MakeForm({MakeElement("text", "a"), MakeElement("text", "b")});
    badElement->elements[1]->failing = {"Type"};
    EXPECT_EQ(TFBrowser::IsLoginForm(badElement), std::nullopt);

    // The count stops as soon as it exceeds two: a failing element behind the third text field is
    // never read.
    auto decidedEarly = MakeForm(
        {MakeElement("text", "a"), MakeElement("text", "b"), MakeElement("text", "c"), MakeElement("password", "p")});
    decidedEarly->elements[3]->failing = {"Type"};
    EXPECT_EQ(TFBrowser::IsLoginForm(decidedEarly), std::optional<bool>(false));
}

} // namespace
