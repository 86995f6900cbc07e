#pragma once
// Every question the dialogue asks, and the source that answers them: the keyboard for a person,
// or a script. The dialogue draws each question itself; a source only supplies the answer.
#include <cstdint>

namespace tambrix {

struct WindowRecord;

enum class Question : int16_t {
    run_choice,              // G = Generate or R = Replay (a key)
    input_mode,              // K = Keyboard or B = Batch (a key)
    history_file,            // the batch input file, from the list of .hst files
    history_name,            // the name keyboard input is kept under
    results_name,            // the name of the results file
    results_file,            // the results file to replay, from the list of .sav files
    observation,             // one value typed at the keyboard
    quit_after_files,        // "Press Q to QUIT now..." after the files are named (a key)
    quit_after_summary,      // the same after the summary statistics (a key)
    quit_after_replay_file,  // the same after the replay's file is opened (a key)
    startup_count,           // start-up observations
    view_fit_lof,            // the lack-of-fit plot of the observed series [Y|n]
    view_fit_data,           // the data and EWMA plot of the observed series [Y|n]
    simulate,                // simulate permutations [Y|n]
    seed,                    // the simulation's start-up seed
    view_permuted_lof,       // the revised lack-of-fit plot of a permutation [Y|n]
    view_permuted_data,      // the permuted data and revised EWMA plot [Y|n]
    nopause_count,           // permutations to run without pausing
    show_all_plots,          // show every graphics screen meanwhile (1 or 0)
    stop,                    // stop simulating [Y|n]
    view_histogram,          // "Press any key to view the ... Histogram" (a key)
    view_replay_data,        // "Press any key to view the Original Data and EWMA" (a key)
    plot_pause,              // the key that ends a plot's pause (a print key prints first)
    exit_key,                // "Press a Key to Exit TAMBRIX" (a key)
    interrupt_prompt,        // the Ctrl-C prompt: ESC quits, any other key goes on (a key)
};

// What a typed answer may hold: a character class of edit_line, its listed characters, and the
// most characters.
struct AnswerField {
    int16_t kind;
    const char* allowed;
    int16_t max;
};

class AnswerSource {
public:
    virtual ~AnswerSource() = default;
    // A question answered by one key: the BIOS key value (scan code high, character low).
    virtual uint16_t key(Question question) = 0;
    // A question answered by a line: the answer text into `line` (NUL-terminated, at most
    // field.max characters of its kind), shown in `window` where the keyboard echoes it.
    virtual void line(Question question, WindowRecord* window, const AnswerField& field,
                      char* line) = 0;
    // A file of the current directory: `name` holds its extension on entry and, as choose_file
    // leaves it, the chosen name without extension, "ESCKEY" or "notfound" on return.
    virtual void file(Question question, char* name) = 0;
};

// A person at the keyboard: the keys, the line editor and the file list, as ever.
AnswerSource& keyboard_answers();

// The source the dialogue asks; null puts the keyboard back.
void set_answer_source(AnswerSource* source);
AnswerSource& answer_source();

}  // namespace tambrix
