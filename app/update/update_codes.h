#pragma once

// Status and error codes of an update run, as OnStatus reports them. docs/update.md lists them
// with their texts; the dialog shows them as ">status >error text".

namespace UpdateStatus {
enum : int {
    Connecting = 1,          // asking the server for the update description
    DescriptionRead = 2,     // the description and its signature arrived
    DescriptionVerified = 3, // the signature verified against a trusted key
    NoNewerVersion = 4,      // the server offers the running version
    NewerVersionFound = 5,   // the server offers a newer version
    Downloading = 6,         // fetching the release archive
    Verifying = 7,           // checking the archive's size and hash
    Unpacking = 8,           // unpacking and checking every file in the staging folder
    Installing = 9,          // replacing the program's files
    Restarting = 10,         // installed; the program closes and starts again
};
}

namespace UpdateError {
enum : int {
    None = 0,
    BadAddress = 1,          // the update address is not an http or https URL
    Network = 2,             // connection failed or broke off
    HttpStatus = 3,          // the server answered with an error status (404, 500, ...)
    Timeout = 4,             // no progress for the stall time
    TooManyRedirects = 5,    // more redirects than allowed, or a redirect to another scheme
    DescriptionTooLarge = 6, // description or signature above its size limit
    DescriptionInvalid = 7,  // the description does not follow the format
    SignatureInvalid = 8,    // signature missing, malformed or by an untrusted key
    NoTrustedKey = 9,        // this build trusts no update key
    WrongProgram = 10,       // the description names another program or channel
    OlderVersion = 11,       // the server offers an older version than the running one
    ArchiveTooLarge = 12,    // archive above its size limit
    ArchiveMismatch = 13,    // archive size or SHA-256 differs from the description
    ArchiveUnreadable = 14,  // not a readable CAB, zip or tar archive
    UnsafeEntry = 15,        // an entry would escape the staging folder, or is a link or device
    UnpackLimit = 16,        // more unpacked bytes or entries than allowed
    FileMismatch = 17,       // a file's size or SHA-256 differs, a file is missing or unlisted
    FolderNotWritable = 18,  // installed by the package manager: nothing changed
    InstallFailed = 19,      // replacing failed; the previous version was put back
};
}
