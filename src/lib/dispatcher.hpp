#pragma once
// The one handler the shell calls for every named command of the page.
#include <span>
#include <string_view>

#include "command/command.hpp"

namespace fennick::lib {

enum class CommandKind { Inline, Task };

using command::Answer;
using command::AnswerChannel;
using command::Args;
using command::CommandBinding;
using command::CommandHandler;
using command::CommandRequest;
using command::RawBody;

struct CommandEntry {
    std::string_view name;
    CommandKind kind;
};

// The command names in matching order with their kinds.
std::span<const CommandEntry> command_table();

// The long number array argument a command declares (empty key: none), for
// reading request texts with command::parse_request_text.
command::ArrayKey declared_array(std::string_view name);

// True when the name is one of the table's: the request is then answered now
// (inline) or later by its task. False otherwise: the request is left as it
// was, and the shell rejects it with "Command <name> not found".
bool dispatch_command(CommandRequest&& req);

}  // namespace fennick::lib
