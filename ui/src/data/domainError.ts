// The error of a refused operation: its message is a short code that the
// pages translate under the key "err_" followed by the code.

export type DomainErrorCode =
  | 'sex_required'
  | 'bad_count'
  | 'ear_tag_group'
  | 'self_parent'
  | 'future_date'
  | 'not_found'
  | 'gone'
  | 'bad_amount'
  | 'name_required'
  | 'type_required'
  | 'animals_required'
  | 'category_required'
  | 'linked_expense'
  | 'lambs_required'
  | 'not_a_ewe'
  | 'not_active'
  | 'linked_income'
  | 'bad_qty'
  | 'not_enough_stock'
  | 'ear_tag_taken'
  | 'name_taken'
  | 'next_before_date'
  | 'bad_date'
  | 'name_too_long';

export class DomainError extends Error {
  readonly code: DomainErrorCode;

  constructor(code: DomainErrorCode, message?: string) {
    super(message ?? code);
    this.name = 'DomainError';
    this.code = code;
  }
}
