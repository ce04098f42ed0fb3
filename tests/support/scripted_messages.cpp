/*
 * Test doubles for the message boxes and file dialogs. Each call first records what was shown or
 * asked, then answers from the front of its queue, which the test fills beforehand in the order
 * the prompts will come. A call that finds its queue empty adds a gtest failure and answers as a
 * cancel, so the code under test keeps running. errors and transcript read the record back
 * afterwards.
 */
#include "scripted_messages.h"

#include <gtest/gtest.h>

namespace qvt::test {

namespace {
// Pops the front of the queue. On an empty queue it marks the test failed without stopping it and
// returns a value-initialised element, which is nullopt for the optional queues.
template <typename Queue>
auto take(Queue& queue, const char* what)
{
    if (queue.empty()) {
        ADD_FAILURE() << "unexpected " << what << " prompt: no scripted answer left";
        return typename Queue::value_type{};
    }
    auto value = queue.front();
    queue.pop_front();
    return value;
}
} // namespace

int ScriptedMessages::AskYesNo(std::string_view title, std::string_view message)
{
    shown.push_back({"yesno", std::string(title), std::string(message)});
    // The empty queue is caught here rather than in take, so the failure quotes the question and
    // the answer is AnswerCancel instead of the 0 that take would return.
    return answers.empty() ? (ADD_FAILURE() << "unexpected question: " << message, AnswerCancel)
                           : take(answers, "yes/no");
}

int ScriptedMessages::AskYesNoCancel(std::string_view title, std::string_view message)
{
    shown.push_back({"yesnocancel", std::string(title), std::string(message)});
    return answers.empty() ? (ADD_FAILURE() << "unexpected question: " << message, AnswerCancel)
                           : take(answers, "yes/no/cancel");
}

void ScriptedMessages::ShowInfo(std::string_view title, std::string_view message)
{
    shown.push_back({"info", std::string(title), std::string(message)});
}

void ScriptedMessages::ShowError(std::string_view message)
{
    shown.push_back({"error", "Error", std::string(message)});
}

bool ScriptedMessages::AskInteger(int& value, std::string_view title)
{
    // The recorded message is the value the caller passed in. A nullopt answer leaves value as it
    // was and returns false.
    shown.push_back({"integer", std::string(title), std::to_string(value)});
    auto answer = take(integers, "integer");
    if (!answer)
        return false;
    value = *answer;
    return true;
}

bool ScriptedMessages::AskText(std::string& text, std::string_view title)
{
    // The recorded message is the text before answering. A nullopt answer leaves text unchanged.
    shown.push_back({"text", std::string(title), text});
    auto answer = take(texts, "text");
    if (!answer)
        return false;
    text = *answer;
    return true;
}

bool ScriptedMessages::SelectVariable(int maxLength, int& variableIndex, int& length)
{
    // Below 2 it returns false before recording anything, so no scripted answer is used up.
    if (maxLength < 2)
        return false;
    shown.push_back({"variable", "Select a variable", std::to_string(maxLength)});
    auto answer = take(variables, "variable");
    if (!answer)
        return false;
    variableIndex = answer->index;
    length = answer->length;
    return true;
}

std::optional<int> ScriptedMessages::AskChoice(std::string_view title, std::string_view message,
                                               const std::vector<std::string>& offered)
{
    // Each offered choice is appended on its own line after "- ", so the transcript shows what was
    // offered with the question.
    std::string text(message);
    for (const std::string& choice : offered)
        text += "\n- " + choice;
    shown.push_back({"choice", std::string(title), text});
    return take(choices, "choice");
}

std::vector<std::string> ScriptedMessages::errors() const
{
    std::vector<std::string> out;
    for (const auto& s : shown)
        if (s.kind == "error")
            out.push_back(s.message);
    return out;
}

// Titles are left out; for an integer or text box the message is the value offered to the user.
std::string ScriptedMessages::transcript() const
{
    std::string out;
    for (const auto& s : shown)
        out += s.kind + ": " + s.message + "\n";
    return out;
}

std::optional<std::string> ScriptedFileDialogs::getOpenFileName(std::string_view title, std::string_view filter,
                                                                std::string_view defaultExtension)
{
    // Open requests are recorded with save false, an empty initial name and no overwrite
    // confirmation.
    requests.push_back({false, std::string(title), std::string(filter), std::string(defaultExtension), "", false});
    // Open and save take from the one paths queue, so the scripted paths are used in call order
    // across both kinds of dialog.
    return take(paths, "open file");
}

std::optional<std::string> ScriptedFileDialogs::getSaveFileName(std::string_view title, std::string_view filter,
                                                                std::string_view defaultExtension,
                                                                std::string_view initialName, bool confirmOverwrite)
{
    requests.push_back({true, std::string(title), std::string(filter), std::string(defaultExtension),
                        std::string(initialName), confirmOverwrite});
    return take(paths, "save file");
}

} // namespace qvt::test
