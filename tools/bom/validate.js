// Validates a CycloneDX 1.6 JSON document with the CycloneDX project's own
// library, against the schema it carries (no network).
//
//     NODE_PATH=FOLDER/node_modules node validate.js FILE
//
// Prints "valid" and exits 0, or prints each way it fails the schema and
// exits 1; exits 2 when the file cannot be read or the validator is missing.
'use strict'
const fs = require('fs')

async function main () {
  let library
  try {
    library = require('@cyclonedx/cyclonedx-library')
  } catch (error) {
    console.log('the CycloneDX library is not installed: ' + error.message)
    return 2
  }
  let text
  try {
    text = fs.readFileSync(process.argv[2], 'utf8')
  } catch (error) {
    console.log('cannot read ' + process.argv[2] + ': ' + error.message)
    return 2
  }
  // CycloneDX 1.6, by the value of the library's own version names.
  const validator = new library.Validation.JsonValidator('1.6')
  let errors
  try {
    errors = await validator.validate(text)
  } catch (error) {
    // A missing optional dependency (ajv and its formats) or a document that is no JSON.
    console.log(error.message)
    return error instanceof library.Validation.MissingOptionalDependencyError ? 2 : 1
  }
  if (errors === null) {
    console.log('valid')
    return 0
  }
  for (const error of errors) {
    console.log((error.instancePath || '/') + ': ' + error.message +
      (error.params && Object.keys(error.params).length ? ' ' + JSON.stringify(error.params) : ''))
  }
  return 1
}

main().then(code => { process.exitCode = code })
