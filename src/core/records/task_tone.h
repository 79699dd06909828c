#pragma once
// How a task's state looks wherever it shows (seal, mark, row): the one reading every view takes,
// from `AtWorkRow::State::tone()`.

namespace vesk {

// `held`: waiting for the network before it starts.
enum class TaskTone { atWork, quiet, needsYou, done, failed, stopped, held };

}  // namespace vesk
