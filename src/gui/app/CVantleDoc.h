#pragma once
// The document of the single-document program. It holds nothing: the open file is named by
// ShellGlobals::CurrentFilePath and read anew by every operation, and saving does nothing.

namespace vantle {

class CVantleDoc {
public:
    void Serialize() {}
};

}  // namespace vantle
