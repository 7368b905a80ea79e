// The key or pad button of an action named inside a sentence ("Press Enter to
// continue"), in the player's language. The engine's key names stay English:
// they are what the input layer and its tests know a key by. What the player
// reads is the string table's: the key's own name in the language where it has
// one ("Entrée", "Leertaste"), put into the phrase the language uses for a key
// or a pad button as the object of "press" (Korean "Enter 키를", "A 버튼을"),
// so that a prompt's sentence never has to guess a particle or a case.
#pragma once

// The key's name as the current language writes it; the engine's name for a key
// the table does not name; "" for a key without a name.
const char* kelvoKeyName(int keyId);

// The format (a translated sentence with one "%s") applied to the phrase that
// names the action's first key on the last input device: on the keyboard the
// key's name, on a pad its button's picture (font code 99, bound as
// glyphGetActionText binds it). An empty text when the action has no key or no
// name on that device, or the device is neither keyboard nor pad.
const char* kelvoActionPrompt(int action, const char* format);
// kelvoActionPrompt, or the fallback when that is empty.
const char* kelvoActionPromptOr(int action, const char* format, const char* fallback);
