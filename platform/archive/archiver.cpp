/*
 * Turns an argument template and its placeholder values into a launch command. The template is
 * split at blanks first and the values go in afterwards, so a blank inside a value can't split an
 * argument.
 */
#include "platform/archive/archiver.h"

namespace xq::archive {

std::vector<std::string> archiverArguments(const std::string& argTemplate,
                                           const std::vector<std::pair<std::string, std::string>>& values) {
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < argTemplate.size()) {
        size_t b = argTemplate.find_first_not_of(' ', pos);
        // Just blanks are left, so trailing blanks add no empty argument.
        if (b == std::string::npos) break;
        size_t e = argTemplate.find(' ', b);
        std::string w = argTemplate.substr(b, e == std::string::npos ? std::string::npos : e - b);
        // One pass over the word: at each position the first placeholder that starts there.
        std::string out;
        for (size_t i = 0; i < w.size();) {
            bool replaced = false;
            for (const auto& [key, value] : values) {
                // An empty key would match everywhere without moving i, and the loop would not
                // end. When two keys match, the earlier pair wins.
                if (!key.empty() && w.compare(i, key.size(), key) == 0) {
                    out += value;
                    i += key.size();
                    replaced = true;
                    break;
                }
            }
            // Text that matches no key is copied as it stands, so "{unknown}" reaches the program
            // unchanged.
            if (!replaced) out += w[i++];
        }
        words.push_back(out);
        pos = e == std::string::npos ? argTemplate.size() : e;
    }
    return words;
}

launch::Command archiverCommand(const std::string& program, const std::string& argTemplate,
                                const std::vector<std::pair<std::string, std::string>>& values,
                                const std::filesystem::path& workDir) {
    launch::Command c;
    c.program = launch::resolveProgram(program);
    c.args = archiverArguments(argTemplate, values);
    c.workDir = workDir;
    return c;
}

}  // namespace xq::archive
