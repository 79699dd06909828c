#pragma once
// The browser's web process extensions: modules the engine loads into every web process.

namespace vesk::web::web_extensions {

// Points the default web context at the extensions' folder; before the first web process starts.
void load();

}  // namespace vesk::web::web_extensions
