// Native registration: a declaration text in the language's own syntax,
// "function Math.sin(a)", says where the native lives and what its
// arguments are called.
#include "script/script_interp.h"

#include <memory>

void CScriptInterpreter::add_native(const std::string &declaration, js_native_fn callback, void *user_data)
{
    CScriptScanner *outer = scanner;
    std::unique_ptr<CScriptScanner> reader(new CScriptScanner(declaration));
    scanner = reader.get();
    try {
        scanner->expect(tok_kw_function);
        std::string name = scanner->token_chars();
        scanner->expect(tok_id);
        // Path objects are made as the path is read; they stay when the
        // declaration then fails.
        CScriptValue *base = root;
        while (scanner->token == '.') {
            scanner->expect('.');
            CScriptValueRef *child = base->find_child(name);
            if (!child)
                child = base->add_child(name, new CScriptValue(std::string(), jsv_object));
            base = child->value;
            name = scanner->token_chars();
            scanner->expect(tok_id);
        }
        CScriptValueRef native(new CScriptValue(std::string(), jsv_function | jsv_native), std::string());
        native.value->native_callback = callback;
        native.value->native_user_data = user_data;
        parse_parameter_list(native.value);
        // Whatever follows the parameter list is not read.
        scanner = outer;
        base->add_child(name, native.value);
    } catch (...) {
        scanner = outer;
        throw;
    }
}
